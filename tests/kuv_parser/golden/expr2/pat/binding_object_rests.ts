// @binding
{ ...a, ...b }
