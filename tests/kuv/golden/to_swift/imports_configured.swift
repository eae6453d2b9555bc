import Foundation;
import io.kuv.log;
func log(_ logger: Logger, _ text: String) -> Void {
    logger.info(text);
}
