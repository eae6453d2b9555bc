// @binding
{ ...a, }
