/*
 * uilink.cpp -- the game link of the menu interface and the UI folder's paths.
 */
#include "ui/uilink.h"

#include <vector>

namespace {

UIGameLink g_uiGameLink;

} // namespace

void UI_SetGameLink(const UIGameLink *link)
{
    g_uiGameLink = link ? *link : UIGameLink{};
}

const UIGameLink &UI_GetGameLink(void)
{
    return g_uiGameLink;
}

std::string UI::GetAssetPath(const std::string &name)
{
    if (!g_uiGameLink.makePath2)
        return std::string();
    const char *path = g_uiGameLink.makePath2(UI_PATH_REMASTER, "ui", name.c_str());
    return path ? std::string(path) : std::string();
}

bool UI_ContainPath(const std::string &path, std::string &out)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    std::string text(path);
    for (char &c : text)
        if (c == '\\')
            c = '/';
    if (text[0] == '/')
        return false;
    /* A drive name ("C:", "c:file") only ever means a folder outside ours. */
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
        return false;
    std::string result;
    std::vector<size_t> starts; /* where each kept segment begins in result */
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t slash = text.find('/', pos);
        if (slash == std::string::npos)
            slash = text.size();
        std::string segment = text.substr(pos, slash - pos);
        pos = slash + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (starts.empty())
                return false;
            result.resize(starts.back() ? starts.back() - 1 : 0);
            starts.pop_back();
            continue;
        }
        starts.push_back(result.empty() ? 0 : result.size() + 1);
        if (!result.empty())
            result += '/';
        result += segment;
    }
    if (result.empty())
        return false;
    out = result;
    return true;
}
