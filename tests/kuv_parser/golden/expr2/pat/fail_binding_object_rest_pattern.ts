// @binding
{ ...{ x } }
