// JSX inside Swift code: indented lines, multi-line text, call arguments,
// returns and arrow bodies. Inside a call's arguments an assignment in an
// attribute takes the argument-label form, as everything there does.
function f(): void {
  if (a) {
    return <ul>
      {items.map((i) => <li key={i}>{i}</li>)}
    </ul>;
  }
  g(<a b={x = 1} />);
}
