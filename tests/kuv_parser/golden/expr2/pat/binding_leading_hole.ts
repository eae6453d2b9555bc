// @binding
[, a]
