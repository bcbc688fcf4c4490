#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Occlusion from the linear depth chain: taps on a spiral around the pixel, each read from
// the chain level that matches its distance (far taps read coarser depth), weighed by how
// far the tapped point rises above the pixel's surface and falls off within the radius.
// Output: occlusion in red (1 open, 0 closed), the pixel's depth as a 16-bit key in green
// and blue for the blur's edge test.
layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outAO;

layout(set = 0, binding = 0) uniform texture2D linearDepth;
layout(set = 0, binding = 1) uniform sampler sampler0;
layout(set = 0, binding = 2) uniform SSAOParams {
    float q00;
    float q11;
    float invChainWidth;
    float invChainHeight;
    float viewportX;
    float viewportY;
    float invViewportWidth;
    float invViewportHeight;
    float projectionScale; // pixels per view unit at depth 1
    float radius;          // k0
    float bias;            // k1, per unit of depth
    float epsilon;         // k2
    float intensity;       // k4
    float contrast;        // k5
    float sinSqRotation;   // sin^2(k3)
} p;

#ifdef HALF
const int TAPS = 8;
#else
const int TAPS = 12;
#endif
const float TURNS = 7.0;
const float FAR_Z = 64.0;

vec3 ViewPosition(vec2 pixel, float z)
{
    vec2 ndc = vec2((pixel.x - p.viewportX) * p.invViewportWidth * 2.0 - 1.0,
                    1.0 - (pixel.y - p.viewportY) * p.invViewportHeight * 2.0);
    return vec3(ndc.x * p.q00 * z, ndc.y * p.q11 * z, z);
}

vec2 PackKey(float z)
{
    float key = clamp(z / FAR_Z, 0.0, 1.0) * 255.0;
    float high = floor(key);
    return vec2(high / 255.0, key - high);
}

void main()
{
    vec2 pixel = gl_FragCoord.xy;
    float z = texelFetch(linearDepth, ivec2(pixel), 0).r;
    vec3 c = ViewPosition(pixel, z);
    vec3 n = cross(dFdx(c), dFdy(c));
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, -1.0);
    if (dot(n, c) > 0.0)
        n = -n; // facing the eye at the origin
    float screenRadius = p.projectionScale * p.radius / max(z, 1e-4);
    float sum = 0.0;
    float r2 = p.radius * p.radius;
    if (screenRadius >= 1.0 && z < FAR_Z) {
        ivec2 ip = ivec2(pixel);
        float phi = float((3 * ip.x ^ ip.y + ip.x * ip.y) * 10) + asin(sqrt(p.sinSqRotation));
        for (int i = 0; i < TAPS; ++i) {
            float alpha = (float(i) + 0.5) / float(TAPS);
            float angle = alpha * TURNS * 6.2831853 + phi;
            float hr = alpha * screenRadius;
            // Snapped to a texel centre, so the position rebuilt from the tap's depth
            // lies on the surface that depth came from.
            vec2 tap = floor(pixel + hr * vec2(cos(angle), sin(angle))) + 0.5;
            float level = clamp(floor(log2(max(hr, 1.0))) - 3.0, 0.0, 4.0);
            float tz = textureLod(sampler2D(linearDepth, sampler0),
                                  tap * vec2(p.invChainWidth, p.invChainHeight), level).r;
            vec3 v = ViewPosition(tap, tz) - c;
            float vv = dot(v, v);
            float vn = dot(v, n);
            float f = max(r2 - vv, 0.0);
            sum += f * f * f * max((vn - p.bias * z) / (p.epsilon + vv), 0.0);
        }
    }
    float r6 = max(pow(p.radius, 6.0), 1e-12);
    float ao = max(0.0, 1.0 - sum * p.intensity * 5.0 / (float(TAPS) * r6));
    ao = pow(ao, p.contrast);
    outAO = vec4(ao, PackKey(z), 1.0);
}
