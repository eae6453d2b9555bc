// @binding
{ a, b: [c], d = 1, ...e } = {}
