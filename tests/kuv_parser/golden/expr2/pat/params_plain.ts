// @params
a, { b }, [c], ...d)
