// @binding
[a, , b]
