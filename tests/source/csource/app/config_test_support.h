/*
 * config_test_support.h -- the fixture of the config.ini tests: config.ini read into a
 * record and the record written, through the game's own calls, the log captured; and
 * the test folder's config.ini as the one the game's start-up reads and writes.
 */
#pragma once

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>

#include "source/csource/app/config.h"
#include "source/csource/app/platformlayer.h"
#include "tests/support/log_capture.h"
#include "tests/source/csource/game_test_support.h"
#include "vorlex/core/fw/vxfile.h"

class ConfigFileTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        CaptureLogs();
        files_ = path(".");
    }

    /* Writes text as config.ini in files_ and loads it into cfg. */
    int load(const std::string &text, GameConfig &cfg)
    {
        const std::string file = files_ + "/config.ini";
        FILE *out = fopen(file.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (out) {
            fwrite(text.data(), 1, text.size(), out);
            fclose(out);
        }
        vx_file *f = VxFileOpenRead(file.c_str(), 0, nullptr, nullptr);
        EXPECT_NE(f, nullptr);
        int r = CONFIG_Load(f, &cfg);
        VxFileClose(f);
        return r;
    }

    /* What CONFIG_Write writes of cfg (through out.ini in files_). */
    std::string write(GameConfig &cfg)
    {
        const std::string file = files_ + "/out.ini";
        vx_file *f = VxFileOpenWrite(file.c_str(), VX_FS_MODE_BINARY);
        EXPECT_NE(f, nullptr);
        CONFIG_Write(f, &cfg);
        VxFileClose(f);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /* Points the game's config.ini at this test's folder, for APP_LoadConfig and
     * APP_SaveConfig. */
    void useConfigIni()
    {
        ini_ = path("config.ini");
        platform_ = PlatformContext{};
        platform_.paths[PLATFORM_PATH_CONFIG_INI] = ini_.data();
        g_platform = &platform_;
    }

    std::string files_; /* where load and write put their files: the test folder */
    std::string ini_;
    PlatformContext platform_;
};
