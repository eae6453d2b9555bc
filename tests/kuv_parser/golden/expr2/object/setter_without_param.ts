{ set a() {} }
