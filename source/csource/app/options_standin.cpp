/*
 * options_standin.cpp -- the material-quality options until the options module lands:
 * every material keeps the flags it was loaded with and is handed to the renderer.
 */
#include "source/csource/world/material.h"

void ApplyMaterialQuality(vx_material *material)
{
    if (material)
        VxMaterialUpdate(material, 0x7FFF);
}
