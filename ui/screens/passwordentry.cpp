/*
 * passwordentry.cpp -- the title screen's password panel.
 */
#include "ui/screens/passwordentry.h"
