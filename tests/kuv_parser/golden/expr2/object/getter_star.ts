{ get *g() {} }
