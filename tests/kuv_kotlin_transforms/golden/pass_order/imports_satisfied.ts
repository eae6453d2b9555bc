import { async } from 'kotlinx.coroutines';
import KUVJSONObject from 'io.brenlo.kuv.KUVJSONObject';
const job = async(() => 1);
