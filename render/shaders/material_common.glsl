// Everything the material programs bind, declared alike in every one of them so that the
// 86 programs merge into one root signature: set 0 per level (frame set), set 1 the
// atlas, set 2 the per-item constants (a dynamic block), set 3 a subdivision part's
// stencil tables and morph frames. Block layouts are the renderer's (std140 offsets in
// the comments).

struct DirectionalLight {
    vec4 direction; // normalised, 1
    vec4 colour;    // rgb, 1
};

struct PointLight {
    vec4 position; // xyz, 1
    vec4 colour;
    float innerRadius;
    float outerRadius;
    vec2 unused;
};

layout(set = 0, binding = 0) uniform sampler samplerDefault;
layout(set = 0, binding = 1) uniform texture2D detail;
layout(set = 0, binding = 2) uniform Lights {
    vec4 targetSize;          // 0: width, height, 1/width, 1/height
    vec4 ambient;             // 16
    vec4 eye;                 // 32
    vec4 volumeMin;           // 48
    vec4 volumeInvSize;       // 64
    DirectionalLight directionals[3]; // 80
    PointLight pointLights[64];       // 176
    uint pointLightCount;     // 3248
    uint directionalCount;    // 3252
    uint playerLightMode;     // 3256
    float volumeWeight;       // 3260 (0.45)
    vec4 levelColourA;        // 3264
    vec4 levelColourB;        // 3280
    vec4 volumeTop;           // 3296
    vec4 themeColours[5];     // 3312
    float themeValue1;        // 3392
    float themeValue2;        // 3396
    float levelFactor;        // 3400
    float brightnessOffset;   // 3404
    float brightnessScale;    // 3408
    float specularBase;       // 3412 (0.0)
    float specularStrength;   // 3416 (0.1)
    float tickFraction;       // 3420
    float totalTime;          // 3424
    float brightness;         // 3428
    vec2 textureModeMix;      // 3432: (0, 0.045) in Retro Smooth, else (1, 0)
} lights;
layout(set = 0, binding = 3) uniform texture2D ao;
layout(set = 0, binding = 4) uniform sampler samplerAtlas;
layout(set = 0, binding = 5) uniform texture3D volume0;
layout(set = 0, binding = 6) uniform texture3D volume1;
layout(set = 0, binding = 7) uniform texture3D volume2;
layout(set = 0, binding = 8) uniform ScreenMap {
    vec4 viewportToTarget; // 0: scale x, y, offset x, y of viewport (0..1) to target (0..1)
} screenMap;

layout(set = 1, binding = 0) uniform texture2D atlas;

layout(set = 2, binding = 0) uniform Model_rootcbv {
    mat4 viewProjWorld;   // 0
    mat4 world;           // 64
    mat4 normalMatrix;    // 128
    vec4 tint;            // 192: rgb, alpha cut-off
    vec2 flipbookOffset;  // 208
    uint lightCount;      // 216
    uint unused;          // 220
    uvec4 lightList[16];  // 224: point-light numbers, four to a row
} model;

layout(set = 3, binding = 0) readonly buffer vertexStencils { uint vertexStencilData[]; };
layout(set = 3, binding = 1) readonly buffer stencilIndices { uint stencilIndexData[]; };
layout(set = 3, binding = 2) readonly buffer stencilWeights { float stencilWeightData[]; };
layout(set = 3, binding = 3) readonly buffer stencilDuWeights { float stencilDuData[]; };
layout(set = 3, binding = 4) readonly buffer stencilDvWeights { float stencilDvData[]; };
layout(set = 3, binding = 5) readonly buffer points { vec4 pointData[]; };
layout(set = 3, binding = 6) readonly buffer prevPoints { vec4 prevPointData[]; };
layout(set = 3, binding = 7) uniform StencilParams {
    uint currentOffset;  // in 16-byte entries
    uint previousOffset;
} stencilParams;

// Varyings every material vertex shader writes and every fragment shader may read.
#define VARYING_UV 0
#define VARYING_COLOUR 1
#define VARYING_NORMAL 2
#define VARYING_WORLD 3
#define VARYING_CLIP 4

// The material's alpha cut-off: a tint alpha below 1 discards what is more transparent.
bool CutOff(float alpha)
{
    return model.tint.w < 1.0 && alpha < model.tint.w;
}

vec4 SampleAtlas(vec2 uv)
{
    return texture(sampler2D(atlas, samplerAtlas), uv);
}
