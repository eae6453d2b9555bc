this.`$watch`("a", fun(a: String, b: String, c: String){});
this.`$watch`("b", fun(){});
this.`$watch`("c", fun(a: String)a);
this.`$watch`("d", handler);
this.`$watch`("e");
this.`$watch`("f", fun(a: String){}, options);
`$watch`("g", fun(a: String){});
this.`$watch`("h", fun({ a  }: Options, ...rest: MutableList<String>){});
