/*
 * formatsreset.cpp -- the reset list of the data formats: one call per module with state.
 */
#include "formats/formatsreset.h"

#include "formats/animset.h"
#include "formats/gamemath.h"
#include "formats/levelmap.h"
#include "formats/modelset.h"
#include "formats/worldservices.h"

void FORMATS_Reset(void)
{
    MODEL_Reset();
    ANIM_Reset();
    MAP_Reset();
    MATH_SetCameraSource(NULL, NULL);
    WORLD_Reset();
}
