vertex V { /* } */ void main() { if (true) { } }
technique T { pass P { vertex V; CULLMODE = 