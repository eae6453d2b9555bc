// @params
public)
