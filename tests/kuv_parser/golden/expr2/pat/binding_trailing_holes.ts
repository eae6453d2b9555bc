// @binding
[a, ,]
