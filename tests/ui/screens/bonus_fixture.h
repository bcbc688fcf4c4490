/*
 * bonus_fixture.h -- a game folder of the bonus-content tests' own: the built UI folder's
 * documents, styles and fonts linked in, without its bonus folder, which each test fills.
 */
#pragma once

#include <filesystem>
#include <string>

/* Links every entry of the built UI folder real except "bonus_content" into dest (made). */
inline void LinkUiFolderWithoutBonus(const std::string &real, const std::string &dest)
{
    namespace fs = std::filesystem;
    fs::create_directories(dest);
    for (const fs::directory_entry &e : fs::directory_iterator(real))
        if (e.path().filename() != "bonus_content")
            fs::create_directory_symlink(e.path(), dest + "/" + e.path().filename().string());
}
