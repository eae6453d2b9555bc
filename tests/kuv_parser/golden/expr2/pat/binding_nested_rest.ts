// @binding
[...[a, b]]
