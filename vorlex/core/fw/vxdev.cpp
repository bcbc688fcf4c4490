/*
 * vxdev.cpp -- the device table.
 */
#include "vorlex/core/fw/vxdev.h"

#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"

void _VxDevTableBegin(void)
{
    fw.dev_slots = (vx_device_entry *)VxResAllocate(fw.res, VX_DEVICE_TABLE_STEP * sizeof(vx_device_entry),
                                                    VX_MEMORY_DRIVER);
    fw.ndev_slots = fw.dev_slots ? VX_DEVICE_TABLE_STEP : 0;
}

vx_error VxDevFind(vx_device **out, const char *pattern)
{
    (void)pattern;
    for (int i = 0; i < fw.ndev_slots; i++) {
        if (fw.dev_slots[i].device) {
            *out = fw.dev_slots[i].device;
            return 0;
        }
    }
    return VX_ERR_FAIL;
}

vx_error VxDevRemove(vx_device *device)
{
    for (int i = 0; i < fw.ndev_slots; i++)
        if (fw.dev_slots[i].device == device)
            fw.dev_slots[i].device = NULL;
    return 0;
}

void _VxObjectFreeCallback(void *res, vx_uint8 res_class, vx_uint64 size)
{
    (void)res;
    (void)res_class;
    (void)size;
}
