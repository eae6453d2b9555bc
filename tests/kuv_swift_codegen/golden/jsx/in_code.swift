// JSX inside Swift code: indented lines, multi-line text, call arguments,
// returns and arrow bodies. Inside a call's arguments an assignment in an
// attribute takes the argument-label form, as everything there does.
func f() -> Void {
    if (a) {
        return <ul>
      {items.map({
        (i) in
            <li key={i}>{i}</li>
        })}
    </ul>;
    }
    g(<a b={x: 1}/>);
}
