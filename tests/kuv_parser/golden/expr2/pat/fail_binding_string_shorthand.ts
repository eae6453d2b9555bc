// @binding
{ "a" }
