// Text (entities decoded), expressions, empty containers, spread children
// and fragments; embedded expressions are written as Swift. A comment alone
// in a container is not written: JSX writes no comments of its own.
x = <a>{}</a>;
x = <a>{...xs}</a>;
x = <a>&amp; &lt;b&gt; &#65;&#x42; &nbsp;</a>;
x = <a>{this.x} {null} {new A()} {y as Z}</a>;
x = <a>
  line one
  {b}
</a>;
x = <>x</>;
x = <a><>b<>c</></>d</a>;
x = <a>{/* note */}</a>;
x = f(<a b={1} />, <>{c}</>);
