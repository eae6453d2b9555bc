// @pending modifiers
// @params
public a)
