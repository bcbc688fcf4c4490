// The high-definition lighting: ambient, up to three directional lights with a small
// specular term, the item's point lights (full inside the inner radius, fading to
// nothing at the outer), the level's lighting volume (irradiance in volume0's colour,
// scaled and offset by the volume brightness, weighted by the level factor), level
// colour A as a tint of the light and level colour B as the colour that rises from below
// the volume top, the theme's shadow colour, the screen-space ambient occlusion and the
// brightness as a scale of the light (1.0 neutral).

// Only the high-definition programs light: their vertex stage alone hands on the clip
// position.
#if defined(HD_MAP) || defined(HD_OBJ) || defined(HD)
layout(location = VARYING_CLIP) in vec4 inClip;

// The frame-target coordinate (0 to 1) under this pixel, from its clip position: the
// viewport's own coordinate (y down) placed in the target by the screen map. The window
// position would give the same, but reading the occlusion by it makes the software
// driver lose memory on every frame.
vec2 TargetCoordinate()
{
    vec2 inViewport = vec2(0.5, -0.5) * inClip.xy / inClip.w + 0.5;
    return inViewport * screenMap.viewportToTarget.xy + screenMap.viewportToTarget.zw;
}

vec3 PointLighting(vec3 n, vec3 world)
{
    vec3 light = vec3(0.0);
    uint count = min(model.lightCount, 64u);
    for (uint j = 0u; j < count; ++j) {
        uint id = model.lightList[j / 4u][j % 4u];
        if (id >= 64u || id >= lights.pointLightCount)
            continue;
        PointLight p = lights.pointLights[id];
        vec3 d = p.position.xyz - world;
        float dist = length(d);
        float outer = max(p.outerRadius, p.innerRadius + 0.001);
        float fall = 1.0 - smoothstep(p.innerRadius, outer, dist);
        light += fall * max(dot(n, d / max(dist, 0.0001)), 0.0) * p.colour.rgb;
    }
    return light;
}

vec3 HDLighting(vec3 normal, vec3 world)
{
    vec3 n = dot(normal, normal) > 0.0 ? normalize(normal) : vec3(0.0, 1.0, 0.0);
    vec3 view = normalize(lights.eye.xyz - world);
    vec3 light = lights.ambient.rgb;
    uint dirs = min(lights.directionalCount, 3u);
    for (uint i = 0u; i < dirs; ++i) {
        vec3 l = -lights.directionals[i].direction.xyz;
        float diffuse = max(dot(n, l), 0.0);
        float spec = diffuse > 0.0 ? pow(max(dot(reflect(-l, n), view), 0.0), 16.0) : 0.0;
        light += (diffuse + lights.specularBase + lights.specularStrength * spec) * lights.directionals[i].colour.rgb;
    }
    light += PointLighting(n, world);

    vec3 at = (world - lights.volumeMin.xyz) * lights.volumeInvSize.xyz;
    vec3 irradiance = texture(sampler3D(volume0, samplerDefault), at).rgb * lights.brightnessScale +
                      lights.brightnessOffset;
    light += max(irradiance, vec3(0.0)) * lights.levelFactor;

    light *= mix(vec3(1.0), lights.levelColourA.rgb, lights.levelColourA.a);
    float below = clamp((lights.volumeTop.x - world.y) * lights.volumeInvSize.y, 0.0, 1.0);
    light = mix(light, light * lights.levelColourB.rgb, lights.levelColourB.a * below * lights.volumeWeight);
    float shade = 1.0 - clamp(max(light.r, max(light.g, light.b)), 0.0, 1.0);
    light += lights.themeColours[2].rgb * lights.themeColours[2].a * shade * lights.themeValue2 * 0.25;

    float occlusion = texture(sampler2D(ao, samplerDefault), TargetCoordinate()).r;
    return light * occlusion * lights.brightness;
}
#endif

// Retro Smooth quantises the lit colour in steps of textureModeMix.y; the other modes keep it.
vec3 TextureModeFinish(vec3 c)
{
    if (lights.textureModeMix.x > 0.5 || lights.textureModeMix.y <= 0.0)
        return c;
    float step = lights.textureModeMix.y;
    return floor(c / step + 0.5) * step;
}

vec3 ApplyDetail(vec3 c, vec2 uv)
{
    vec2 d = texture(sampler2D(detail, samplerDefault), uv * 8.0).rg;
    return c * mix(1.0, d.r * 2.0, d.g);
}
