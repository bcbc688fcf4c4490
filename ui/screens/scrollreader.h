/*
 * scrollreader.h -- the licence reader: one text file shown in a box that scrolls slowly
 * by itself, faster while Up or Down is held.
 *
 * Platform services: the UI library.
 */
#pragma once

#include "ui/uitemplatecontroller.h"

class ScrollReaderController : public UITemplateController {
public:
    /* text_file: the text shown, under the UI folder. */
    ScrollReaderController(Rml::Context *context, std::string model_name, std::string text_file);
    const std::string &GetTextFile() const { return textFile; }

private:
    std::string textFile;
};
