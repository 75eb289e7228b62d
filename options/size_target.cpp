/*
 * Names a size target for the report; each kind reads only its own fields, and kSizeScale or an
 * unknown kind gives empty text.
 */
#include "options/size_target.h"

std::wstring FormatSizeTarget(const SizeTarget& t) {
    switch (t.kind) {
    case kSizeFit:
        return L"fit " + std::to_wstring(t.width) + L"x" + std::to_wstring(t.height);
    case kSizeLongEdge:
        return L"long edge " + std::to_wstring(t.width);
    case kSizeWidth:
        return L"width " + std::to_wstring(t.width);
    case kSizeHeight:
        return L"height " + std::to_wstring(t.height);
    default:
        return L"";
    }
}
