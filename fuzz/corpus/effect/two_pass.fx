common { uniform vec4 colour; }
vertex V { void main() { gl_Position = a_position; } }
pixel P { void main() { fragColor = colour; } }
technique T {
    pass A { vertex V; pixel P; }
    pass B { vertex V; pixel fixed; ALPHABLENDENABLE = TRUE; SRCBLEND = ONE; DESTBLEND = 0x2; }
}
