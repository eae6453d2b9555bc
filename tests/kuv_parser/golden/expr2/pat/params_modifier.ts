// @params
public a)
