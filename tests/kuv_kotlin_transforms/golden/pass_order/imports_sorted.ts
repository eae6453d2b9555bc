const a = 1;
import { launch } from 'kotlinx.coroutines';
function f(): void {}
import 'io.brenlo.kuv.KUVJSONObject';
