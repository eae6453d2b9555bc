// Self-closing, empty and nested elements; member and namespaced names.
x = <a/>;
x = <a></a>;
x = <div><span>hi</span><br/></div>;
x = <A.B.C></A.B.C>;
x = <svg:rect/>;
x = <in class="c"/>;
x = <Foo p="1"/>;
