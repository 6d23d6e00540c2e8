import { useWriteSetting } from '../../../data/settings/writer';
import { settingsText } from '../../../texts/settings';
import { Block, CheckRow, InfoTip } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';
import { PlayActivityBlock } from './PlayActivityBlock';
import { SizesBlock } from './SizesBlock';
import { revealErrorLog } from '../../../data/settings/shell';

function ErrorReportsBlock() {
  const settings = useSettingsQuery().data;
  const write = useWriteSetting('error_log_opt_out');
  return (
    <Block
      title={settingsText.errorReportsTitle}
      extra={<InfoTip label={settingsText.whatGetsShared} text={settingsText.errorReportsTip} />}
    >
      <CheckRow
        label={settingsText.shareErrors}
        dimmed={settingsText.optIn}
        checked={!(settings?.error_log_opt_out ?? false)}
        disabled={write.isPending}
        onChange={(ticked) => write.write(!ticked)}
      />
      <div className="row footer">
        <span className="muted">
          {settingsText.localLogPrefix}
          <code>{settingsText.localLogPath}</code>
        </span>
        <button type="button" className="link-button" onClick={() => void revealErrorLog().catch(() => {})}>
          {settingsText.viewLocalLog}
        </button>
      </div>
    </Block>
  );
}

export function PrivacySection() {
  return (
    <>
      <SizesBlock />
      <PlayActivityBlock />
      <ErrorReportsBlock />
    </>
  );
}
