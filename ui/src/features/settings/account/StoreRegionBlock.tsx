/** The "Store region" block: the country whose Steam store prices games the user doesn't own. */
import { useMemo } from 'react';
import { Dropdown } from '../../../components/Dropdown';
import { MenuList } from '../../../components/Menu';
import { useWriteSetting } from '../../../data/settings/writer';
import { settingsText } from '../../../texts/settings';
import { Block } from '../../../components/formParts';
import { useSettingsQuery } from '../../../data/settings/queries';
import { regionOptions } from './regions';

export function StoreRegionBlock() {
  const region = useSettingsQuery().data?.store_region ?? '';
  const write = useWriteSetting('store_region');
  const options = useMemo(() => regionOptions(settingsText.regionAutomatic), []);
  const chosen = Math.max(
    0,
    options.findIndex((o) => o.value === region),
  );
  return (
    <Block title={settingsText.regionTitle}>
      <p className="muted">{settingsText.regionText}</p>
      <Dropdown
        popup="menu"
        buttonLabel={settingsText.regionTitle}
        buttonContent={options[chosen]?.label}
        panelClassName="dropdown-panel region-panel"
      >
        {(close) => (
          <MenuList
            label={settingsText.regionTitle}
            initialIndex={chosen}
            onClose={close}
            items={options.map((o) => ({
              key: o.value || 'automatic',
              label: o.label,
              checked: o.value === region,
              // "Automatic" stores no region.
              onSelect: () => write.write(o.value === '' ? null : o.value),
            }))}
          />
        )}
      </Dropdown>
    </Block>
  );
}
