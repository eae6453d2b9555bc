class A { x?: number; static {} ; }
