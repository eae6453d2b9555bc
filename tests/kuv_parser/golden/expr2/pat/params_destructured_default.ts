// @params
{ a } = {}, [b] = [])
