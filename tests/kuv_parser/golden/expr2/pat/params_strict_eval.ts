// @module
// @params
eval, { arguments })
