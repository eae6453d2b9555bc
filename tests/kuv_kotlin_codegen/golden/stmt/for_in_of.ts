for (const k in o) {
  k;
}
for (let v of o) v;
for (v of o) {
}
