/*
 * vxpmclip.cpp -- clipping of points, lines and rectangles to a pixelmap, and the line
 * tracer shared by the devices.
 *
 * The arithmetic is done in 64 bits, so callers' coordinates anywhere in the 32-bit
 * range clip without overflow. A rectangle left with no positive width or height is
 * nothing to draw.
 */
#include "vorlex/core/pixelmap/vxpmdev.h"

typedef vx_int64 i64;

int _PixelmapPointClip(vx_point *out, const vx_point *in, const vx_pixelmap *pm)
{
    i64 x = (i64)in->x + pm->origin_x, y = (i64)in->y + pm->origin_y;
    out->x = (vx_int32)x;
    out->y = (vx_int32)y;
    return (x >= 0 && x < pm->width && y >= 0 && y < pm->height) ? 2 : 0;
}

int _PixelmapRectangleClip(vx_rectangle *out, const vx_rectangle *in, const vx_pixelmap *pm)
{
    i64 x = (i64)in->x + pm->origin_x, y = (i64)in->y + pm->origin_y;
    i64 w = in->w, h = in->h;
    if (x >= pm->width || y >= pm->height || x + w <= 0 || y + h <= 0)
        return 0;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > pm->width)
        w = pm->width - x;
    if (y + h > pm->height)
        h = pm->height - y;
    if (w <= 0 || h <= 0)
        return 0;
    out->x = (vx_int32)x;
    out->y = (vx_int32)y;
    out->w = (vx_int32)w;
    out->h = (vx_int32)h;
    return 1;
}

int _PixelmapRectangleClipTwo(vx_rectangle *r_out, vx_point *p_out, const vx_rectangle *r_in, const vx_point *p_in,
                              const vx_pixelmap *pm_dst, const vx_pixelmap *pm_src)
{
    i64 rx = (i64)r_in->x + pm_src->origin_x, ry = (i64)r_in->y + pm_src->origin_y;
    i64 px = (i64)p_in->x + pm_dst->origin_x, py = (i64)p_in->y + pm_dst->origin_y;
    i64 w = r_in->w, h = r_in->h;
    if (px >= pm_dst->width || py >= pm_dst->height || rx >= pm_src->width || ry >= pm_src->height ||
        px + w <= 0 || py + h <= 0 || rx + w <= 0 || ry + h <= 0)
        return 0;

    /* Destination side. */
    if (px < 0) {
        w += px;
        rx -= px;
        px = 0;
    }
    if (py < 0) {
        h += py;
        ry -= py;
        py = 0;
    }
    if (w > pm_dst->width - px)
        w = pm_dst->width - px;
    if (h > pm_dst->height - py)
        h = pm_dst->height - py;

    /* Source side. */
    if (rx < 0) {
        w += rx;
        px -= rx;
        rx = 0;
    }
    if (ry < 0) {
        h += ry;
        py -= ry;
        ry = 0;
    }
    if (w > pm_src->width - rx)
        w = pm_src->width - rx;
    if (h > pm_src->height - ry)
        h = pm_src->height - ry;

    if (w <= 0 || h <= 0)
        return 0;
    r_out->x = (vx_int32)rx;
    r_out->y = (vx_int32)ry;
    r_out->w = (vx_int32)w;
    r_out->h = (vx_int32)h;
    p_out->x = (vx_int32)px;
    p_out->y = (vx_int32)py;
    return 1;
}

int _PixelmapCopyBitsClip(vx_rectangle *r_out, vx_point *p_out, const vx_rectangle *r_in, const vx_point *p_in,
                          const vx_pixelmap *pm)
{
    i64 px = (i64)p_in->x + pm->origin_x, py = (i64)p_in->y + pm->origin_y;
    i64 bx = r_in->x, by = r_in->y, bw = r_in->w, bh = r_in->h;
    if (px >= pm->width || py >= pm->height || px + bw <= 0 || py + bh <= 0)
        return 0;
    if (px < 0) {
        bw += px;
        bx -= px;
        px = 0;
    }
    if (py < 0) {
        bh += py;
        by -= py;
        py = 0;
    }
    if (bw > pm->width - px)
        bw = pm->width - px;
    if (bh > pm->height - py)
        bh = pm->height - py;
    if (bw <= 0 || bh <= 0)
        return 0;
    r_out->x = (vx_int32)bx;
    r_out->y = (vx_int32)by;
    r_out->w = (vx_int32)bw;
    r_out->h = (vx_int32)bh;
    p_out->x = (vx_int32)px;
    p_out->y = (vx_int32)py;
    return 1;
}

int _PixelmapLineClip(vx_point *s_out, vx_point *e_out, const vx_point *s_in, const vx_point *e_in,
                      const vx_pixelmap *pm)
{
    i64 ax = (i64)s_in->x + pm->origin_x, ay = (i64)s_in->y + pm->origin_y;
    i64 bx = (i64)e_in->x + pm->origin_x, by = (i64)e_in->y + pm->origin_y;
    i64 lx, ly, rx, ry;
    if (bx < ax) {
        lx = bx, ly = by, rx = ax, ry = ay;
    } else {
        lx = ax, ly = ay, rx = bx, ry = by;
    }
    const i64 width = pm->width, height = pm->height;

    if (rx < 0 || lx >= width)
        return 0;

    if (ly < ry) {
        if (ry < 0 || ly >= height)
            return 0;
        if (ly < 0) {
            lx += (rx - lx) * (-ly) / (ry - ly);
            ly = 0;
            if (lx >= width)
                return 0;
        }
        if (ry >= height) {
            rx -= (rx - lx) * (ry - (height - 1)) / (ry - ly);
            ry = height - 1;
            if (rx < 0)
                return 0;
        }
        if (lx < 0) {
            ly += (-lx) * (ry - ly) / (rx - lx);
            lx = 0;
        }
        if (rx >= width) {
            ry -= (rx - (width - 1)) * (ry - ly) / (rx - lx);
            rx = width - 1;
        }
    } else {
        if (ly < 0 || ry >= height)
            return 0;
        if (ly >= height) {
            lx += (rx - lx) * (ly - (height - 1)) / (ly - ry);
            ly = height - 1;
            if (lx >= width)
                return 0;
        }
        if (ry < 0) {
            rx -= (rx - lx) * (-ry) / (ly - ry);
            ry = 0;
            if (rx < 0)
                return 0;
        }
        if (lx < 0) {
            ly -= (-lx) * (ly - ry) / (rx - lx);
            lx = 0;
        }
        if (rx >= width) {
            ry += (rx - (width - 1)) * (ly - ry) / (rx - lx);
            rx = width - 1;
        }
    }
    s_out->x = (vx_int32)lx;
    s_out->y = (vx_int32)ly;
    e_out->x = (vx_int32)rx;
    e_out->y = (vx_int32)ry;
    return 1;
}

/* Cuts rectangle b to [0, bw) x [0, bh) and shrinks a in the same proportion. */
static void stretch_cut(i64 &ax, i64 &ay, i64 &aw, i64 &ah, i64 &bx, i64 &by, i64 &bw, i64 &bh, i64 limit_w,
                        i64 limit_h)
{
    if (bx < 0 && bw > 0) {
        i64 cut = -bx, shrink = cut * aw / bw;
        ax += shrink;
        aw -= shrink;
        bw -= cut;
        bx = 0;
    }
    if (by < 0 && bh > 0) {
        i64 cut = -by, shrink = cut * ah / bh;
        ay += shrink;
        ah -= shrink;
        bh -= cut;
        by = 0;
    }
    if (bx + bw > limit_w && bw > 0) {
        i64 cut = bx + bw - limit_w;
        aw -= cut * aw / bw;
        bw -= cut;
    }
    if (by + bh > limit_h && bh > 0) {
        i64 cut = by + bh - limit_h;
        ah -= cut * ah / bh;
        bh -= cut;
    }
}

int _PixelmapStretchClip(vx_rectangle *first_out, vx_rectangle *second_out, const vx_rectangle *first_in,
                         const vx_rectangle *second_in, const vx_pixelmap *second_pm, const vx_pixelmap *first_pm)
{
    i64 ax = (i64)first_in->x + first_pm->origin_x, ay = (i64)first_in->y + first_pm->origin_y;
    i64 aw = first_in->w, ah = first_in->h;
    i64 bx = (i64)second_in->x + second_pm->origin_x, by = (i64)second_in->y + second_pm->origin_y;
    i64 bw = second_in->w, bh = second_in->h;
    if (ax >= first_pm->width || ay >= first_pm->height || ax + aw <= 0 || ay + ah <= 0)
        return 0;
    if (bx >= second_pm->width || by >= second_pm->height || bx + bw <= 0 || by + bh <= 0)
        return 0;
    stretch_cut(ax, ay, aw, ah, bx, by, bw, bh, second_pm->width, second_pm->height);
    stretch_cut(bx, by, bw, bh, ax, ay, aw, ah, first_pm->width, first_pm->height);
    if (aw <= 0 || ah <= 0 || bw <= 0 || bh <= 0)
        return 0;
    *first_out = {(vx_int32)ax, (vx_int32)ay, (vx_int32)aw, (vx_int32)ah};
    *second_out = {(vx_int32)bx, (vx_int32)by, (vx_int32)bw, (vx_int32)bh};
    return 1;
}

/*
 * The symmetric double-step line: the pixel at step i from one end mirrors the pixel at
 * step i from the other, so the line is the same whichever end it is drawn from, and is
 * traced from both ends towards the middle, two steps at a time at each end. The minor
 * offset at step i is i * minor / major rounded half up (from the start end).
 */
void _VxPixelmapLineTrace(vx_int32 x0, vx_int32 y0, vx_int32 x1, vx_int32 y1, vx_pm_plot_cbfn *plot, void *arg)
{
    i64 dx = (i64)x1 - x0, dy = (i64)y1 - y0;
    i64 sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    i64 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax == 0 && ay == 0) {
        plot(x0, y0, arg);
        return;
    }
    bool x_major = ax >= ay;
    i64 major = x_major ? ax : ay, minor = x_major ? ay : ax;
    i64 smaj = x_major ? sx : sy, smin = x_major ? sy : sx;

    /* Decision variable for offset(i) = floor((2 i minor + major) / (2 major)). */
    i64 offset = 0, err = major; /* err = (2 i minor + major) mod (2 major) */
    auto at = [&](i64 step, i64 off, bool from_end) {
        i64 mj = from_end ? -step : step, mn = from_end ? -off : off;
        i64 x, y;
        if (x_major) {
            x = (from_end ? x1 : x0) + mj * smaj;
            y = (from_end ? y1 : y0) + mn * smin;
        } else {
            y = (from_end ? y1 : y0) + mj * smaj;
            x = (from_end ? x1 : x0) + mn * smin;
        }
        plot((vx_int32)x, (vx_int32)y, arg);
    };
    auto advance = [&]() {
        err += 2 * minor;
        while (err >= 2 * major) {
            err -= 2 * major;
            offset++;
        }
    };
    i64 i = 0;
    /* Two steps at each end per pass while both fit before the middle. */
    for (; i + 1 < major - (i + 1); i += 2) {
        at(i, offset, false);
        at(i, offset, true);
        advance();
        at(i + 1, offset, false);
        at(i + 1, offset, true);
        advance();
    }
    /* The zero to three pixels left in the middle. */
    for (; i <= major - i; i++) {
        at(i, offset, false);
        if (i != major - i)
            at(i, offset, true);
        advance();
    }
}
