{ m<T>(x: T): T { return x } }
