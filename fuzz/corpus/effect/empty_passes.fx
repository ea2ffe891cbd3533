technique T { pass P { } }
technique U { }