#version 450
// The sky texture around the eye: u runs once round the horizon (turned by the level's
// sky rotation), v from the zenith (0) down to the horizon (1) along the cube root of the
// elevation, so that most of the texture lies in the few tens of degrees above the
// horizon that a player sees; below the horizon the horizon row continues. The height offset lifts or lowers the horizon with the eye's
// height. Level 42's sky wraps the whole sphere instead (v from zenith to nadir), as a
// level seen from the inside of its sky. Under high-definition lighting the level's tint
// is mixed in by its strength.
layout(location = 0) in vec2 inClip;
layout(location = 0) out vec4 outColour;

layout(set = 0, binding = 0) uniform texture2D uTexture0;
layout(set = 0, binding = 1) uniform sampler uSampler0;
layout(set = 0, binding = 2) uniform Sky {
    mat4 inverseViewProjection; // 0
    vec3 eye;                   // 64
    float one;                  // 76
    vec3 tint;                  // 80
    float tintStrength;         // 92
    float rotation;             // 96
    uint isLevel42;             // 100
    float heightOffset;         // 104
} sky;

const float PI = 3.14159265;

void main()
{
    vec4 far = sky.inverseViewProjection * vec4(inClip, 1.0, sky.one);
    vec3 ray = normalize(far.xyz / far.w - sky.eye);
    float u = fract((atan(ray.x, ray.z) + sky.rotation) / (2.0 * PI));
    float elevation = asin(clamp(ray.y + sky.heightOffset, -1.0, 1.0));
    float v = sky.isLevel42 != 0u ? 0.5 - elevation / PI : 1.0 - pow(clamp(elevation / (0.5 * PI), 0.0, 1.0), 1.0 / 3.0);
    // Sampled at the base level: the seam of u would otherwise pick a tiny mip.
    vec3 colour = textureLod(sampler2D(uTexture0, uSampler0), vec2(u, v), 0.0).rgb;
    colour = mix(colour, colour * sky.tint, clamp(sky.tintStrength, 0.0, 1.0));
    outColour = vec4(colour, 1.0);
}
