// Grass blades: the blade's vertices in the terrain's local space, its tips
// swaying with the wind over time. The texture coordinate's v runs from 0
// at the tip to 1 at the root, so the roots stay where they grow.
// Constants: "view_proj_matrix" (the terrain's world x view x projection)
// and "fTime" (seconds).
uniform mat4 view_proj_matrix;
uniform float fTime;
void main() {
    vec3 p = a_position.xyz;
    float lift = 1.0 - clamp(a_texcoord0.y, 0.0, 1.0);
    float phase = fTime * 1.7 + p.x * 0.35 + p.z * 0.23;
    p.x += sin(phase) * 0.15 * lift;
    p.z += cos(phase * 0.8) * 0.1 * lift;
    gl_Position = vec4(p, 1.0) * view_proj_matrix;
    v_color = a_color;
    v_tex0 = a_texcoord0;
}
