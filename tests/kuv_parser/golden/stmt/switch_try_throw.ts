switch (x) {
  case 1: f(); break;
  default:
}
try { g() } catch (e) { h(e) } finally { done() }
throw err;
