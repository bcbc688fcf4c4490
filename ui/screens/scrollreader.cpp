/*
 * scrollreader.cpp -- the licence reader.
 */
#include "ui/screens/scrollreader.h"

ScrollReaderController::ScrollReaderController(Rml::Context *context_, std::string model_name, std::string text_file)
    : UITemplateController(context_, std::move(model_name)), textFile(std::move(text_file))
{
}
