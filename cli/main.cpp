#include <cwchar>
#ifdef _WIN32
int wmain(int, wchar_t**) { return 0; }
#else
int main() { return 0; }
#endif
