// Constant blocks shared by the test shaders, laid out as the renderer's are (std140).

// Per-item constants, bound as a root constant buffer: 480 bytes.
layout(set = 2, binding = 0) uniform Model_rootcbv {
    mat4 viewProjWorld;  // 0
    mat4 world;          // 64
    mat4 normalMatrix;   // 128
    vec4 tint;           // 192
    vec2 flipbook;       // 208
    uint lightCount;     // 216
    uvec4 lights[16];    // 224
} model;

// Per-level lighting: 3440 bytes, with the pair of floats at 3412 (not a vec2: 3412 is
// not 8-aligned) and a vec2 at 3432.
layout(set = 0, binding = 2) uniform Lights {
    vec4 screen;          // 0
    vec4 ambient;         // 16
    vec4 table[210];      // 32 .. 3392
    float f3392;
    float f3396;
    float levelFactor;    // 3400
    float brightnessOffset; // 3404
    float brightnessScale;  // 3408
    float pairA;          // 3412
    float pairB;          // 3416
    float tickFraction;   // 3420
    float totalTime;      // 3424
    float brightness;     // 3428
    vec2 modePair;        // 3432
} lights;
