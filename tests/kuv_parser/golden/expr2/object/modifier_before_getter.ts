{ public get a() {} }
